# Warnings for our own code only: the interface target carries them to every target of ours.
add_library(quillory_warnings INTERFACE)
# Warnings are errors, in the plain and the sanitizer build alike: a missing
# case in a switch over an enum, say, stops the build instead of shipping.
# Third-party headers come in as system includes (Qt's imported targets,
# GoogleTest, nlohmann), so only our code is held to it.
set(quillory_werror -Werror)
# Props of controls are filled with designated initializers that leave the
# defaults out; GCC 12 would warn about every one of them.
# In a unity file every source is an included file, so GCC takes a type
# local to one source that a template captures for a header's fault.
target_compile_options(quillory_warnings INTERFACE
  -Wall -Wextra ${quillory_werror} -Wno-missing-field-initializers -Wno-subobject-linkage)
target_compile_definitions(quillory_warnings INTERFACE
  QUILLORY_VERSION="${PROJECT_VERSION}"
  QUILLORY_BUILD_NUMBER="${QUILLORY_BUILD_NUMBER}"
  QUILLORY_SERVICE_URL="${QUILLORY_SERVICE_URL}")
# AddressSanitizer (with its LeakSanitizer) and UndefinedBehaviorSanitizer;
# undefined behaviour ends the program like a bad access. Its dynamic type
# check (vptr) is left out: it costs a quarter of the sanitizer build, and a
# member call on a freed object is still AddressSanitizer's to catch.
if(QUILLORY_ASAN)
  target_compile_options(quillory_warnings INTERFACE -fsanitize=address,undefined -fno-sanitize=vptr
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer
    # With the sanitizers' checks GCC takes the members a designated
    # initializer leaves unset (empty optionals) for reads of uninitialised
    # memory; the plain build keeps the warning.
    -Wno-maybe-uninitialized)
  target_link_options(quillory_warnings INTERFACE -fsanitize=address,undefined)
endif()
