# lumenta_module(NAME DEPS dep...)
# Declares the library target lumenta_<NAME> from every .cpp in src/lumenta/<NAME>.
# Headers are included as "lumenta/<NAME>/file.h" from the src folder.
function(lumenta_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(lumenta_${name} STATIC ${sources})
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
# and PARALOOM_SHARED_DIR at ../shared (may be absent: tests using it skip).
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
    target_compile_definitions(${target} PRIVATE
      PARALOOM_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      PARALOOM_SHARED_DIR="${PROJECT_SOURCE_DIR}/../shared"
      PARALOOM_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endforeach()
endfunction()
