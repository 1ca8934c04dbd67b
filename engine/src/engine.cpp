// The engine layer: filled in by the foundation work.
