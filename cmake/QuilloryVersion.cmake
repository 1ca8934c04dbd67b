# The program's version and default build number, in one place for the main
# build and the Windows cross-build: the application compiles them in and the
# Windows program's version resource reads "<version>+<build>".
set(QUILLORY_VERSION_TEXT "0.1.0")
set(QUILLORY_DEFAULT_BUILD_NUMBER "14")
