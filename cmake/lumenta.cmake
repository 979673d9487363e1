# Checking builds, set from the root CMakeLists.txt options:
#   PARALOOM_SANITIZE=address,undefined  every target built and linked with these sanitizers;
#                                        undefined behaviour stops the program at its first report
#   PARALOOM_STDLIB_ASSERTIONS=ON        bounds-checked standard containers
#   PARALOOM_FUZZ=ON                     code instrumented for libFuzzer (clang), targets in fuzz/
if(PARALOOM_SANITIZE)
  add_compile_options(-fsanitize=${PARALOOM_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PARALOOM_SANITIZE})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's flow analysis under the sanitizers reports false positives (std::regex, std::function).
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
  # ctest hands these to every test and the programs they start, unless already set.
  set(sanitizer_env ${CMAKE_BINARY_DIR}/sanitizer_env.cmake)
  file(WRITE ${sanitizer_env}
    "if(NOT DEFINED ENV{LSAN_OPTIONS})\n"
    "  set(ENV{LSAN_OPTIONS} \"suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0\")\n"
    "endif()\n"
    "if(NOT DEFINED ENV{UBSAN_OPTIONS})\n"
    "  set(ENV{UBSAN_OPTIONS} \"halt_on_error=1:print_stacktrace=1\")\n"
    "endif()\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${sanitizer_env})
endif()
if(PARALOOM_STDLIB_ASSERTIONS)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
if(PARALOOM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PARALOOM_FUZZ needs clang with libFuzzer (see fuzz/README.md)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# lumenta_qpdf_cxx17(SOURCES...)
# clang rejects qpdf 11.3's headers in C++20 mode and accepts them in C++17 mode (GCC takes
# both). Under clang, every source of the current folder that includes a qpdf header, directly
# or through a header of this folder, is compiled as C++17. Those files must stay valid C++17.
function(lumenta_qpdf_cxx17 module)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(pattern "#include <qpdf/")
  set(found "")
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(header ${headers})
      if(NOT header IN_LIST found)
        file(STRINGS ${header} hits REGEX "${pattern}")
        if(hits)
          list(APPEND found ${header})
          get_filename_component(header_name ${header} NAME)
          string(REPLACE "." "\\." header_name ${header_name})
          string(APPEND pattern "|#include \"lumenta/${module}/${header_name}\"")
          set(changed TRUE)
        endif()
      endif()
    endforeach()
  endwhile()
  foreach(src ${ARGN})
    file(STRINGS ${src} hits REGEX "${pattern}")
    if(hits)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS -std=c++17)
    endif()
  endforeach()
endfunction()

# lumenta_module(NAME DEPS dep...)
# Declares the library target lumenta_<NAME> from every .cpp in src/lumenta/<NAME>.
# Headers are included as "lumenta/<NAME>/file.h" from the src folder.
function(lumenta_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(lumenta_${name} STATIC ${sources})
    lumenta_qpdf_cxx17(${name} ${sources})
    target_include_directories(lumenta_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(lumenta_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(lumenta_${name} INTERFACE)
    target_include_directories(lumenta_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(lumenta_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# lumenta_tests(DEPS dep...)
# One GoogleTest executable per test_*.cpp in the current folder, each linked to DEPS.
# Tests run from the build's bin folder; PARALOOM_SOURCE_DIR points at the source tree
# and PARALOOM_SHARED_DIR at ../shared (may be absent: tests using it skip). Shared test helpers
# are included as "support/<file>.h" from tests/. Every test of an executable whose source
# starts LibreOffice carries the ctest label "libreoffice" (ctest -LE libreoffice leaves them out).
function(lumenta_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
  foreach(test_src ${tests})
    get_filename_component(test_name ${test_src} NAME_WE)
    get_filename_component(group ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target ${group}_${test_name})
    add_executable(${target} ${test_src} ${helpers})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_definitions(${target} PRIVATE
      PARALOOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      PARALOOM_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
      PARALOOM_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    set(properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    file(STRINGS ${test_src} office_hits REGEX "soffice|LIBREOFFICE")
    if(office_hits)
      list(APPEND properties LABELS libreoffice)
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endforeach()
endfunction()
