// The application's entry: filled in by the foundation work.
extern "C" __attribute__((visibility("default"))) int quillory_app_placeholder() { return 0; }
