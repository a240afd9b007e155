# PINEMOTH_SANITIZE=ON builds every program with AddressSanitizer (leak detection included) and
# UndefinedBehaviorSanitizer. Any report ends the program that made it with a failure, so a test
# fails on it.
option(PINEMOTH_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PINEMOTH_SANITIZE)
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${sanitizer_flags})
  add_link_options(${sanitizer_flags})
endif()
