# PINEMOTH_SANITIZE=ON builds every program with AddressSanitizer (leak detection included) and
# UndefinedBehaviorSanitizer. Any report ends the program that made it with a failure, so a test
# fails on it. PINEMOTH_TEST_PROPERTIES gives the tests the leak suppressions for system libraries.
option(PINEMOTH_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
set(PINEMOTH_TEST_PROPERTIES "")
if(PINEMOTH_SANITIZE)
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitizer_flags})
  add_link_options(${sanitizer_flags})
  set(PINEMOTH_TEST_PROPERTIES ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/leak_suppressions.txt")
endif()
