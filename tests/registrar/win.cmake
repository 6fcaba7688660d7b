# The Windows build's tests of registrar.exe, under wine: its work on the
# real file system, module list and Regsvr32.exe, and the real dialog on a
# virtual X server.
# Where wine finds a file of this machine: drive Z: is the root.
function(vandrel_wine_path out path)
  string(REPLACE "/" "\\\\" windows "Z:${path}")
  set(${out} "${windows}" PARENT_SCOPE)
endfunction()

# A DLL that registers and shows up in the module list; tests copy it in as
# the component.
add_library(registrar_module_fixture SHARED module_fixture_win.cpp)
set_target_properties(registrar_module_fixture PROPERTIES
  PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
vandrel_wine_path(fixture_dll ${CMAKE_CURRENT_BINARY_DIR}/registrar_module_fixture.dll)

add_executable(registrar_tests paths_test_win.cpp regsvr_test_win.cpp)
target_link_libraries(registrar_tests PRIVATE
  vandrel_registrar_logic GTest::gtest GTest::gtest_main)
target_compile_definitions(registrar_tests PRIVATE
  REGISTRAR_MODULE_FIXTURE="${fixture_dll}")
add_dependencies(registrar_tests registrar_module_fixture)
include(GoogleTest)
gtest_discover_tests(registrar_tests TEST_PREFIX "registrar." DISCOVERY_MODE PRE_TEST)

# Tests that register the component get a wine prefix of their own, one
# at a time.
set(registrar_prefix ${CMAKE_BINARY_DIR}/prefix-registrar)
set(own_prefix ${CMAKE_CURRENT_SOURCE_DIR}/own_prefix.sh ${registrar_prefix})

# The test component as wine names it, from the target's own output
# folder: a definition cannot carry $<TARGET_FILE> converted.
get_target_property(component_dir testcomponent RUNTIME_OUTPUT_DIRECTORY)
vandrel_wine_path(test_component
  ${component_dir}/testcomponent${CMAKE_SHARED_LIBRARY_SUFFIX})
add_executable(registrar_registration_tests registration_test_win.cpp)
target_link_libraries(registrar_registration_tests PRIVATE
  vandrel_registrar_logic GTest::gtest GTest::gtest_main)
target_compile_definitions(registrar_registration_tests PRIVATE
  REGISTRAR_TEST_COMPONENT="${test_component}")
add_dependencies(registrar_registration_tests testcomponent)
add_test(NAME registrar.registration
  COMMAND ${own_prefix} ${PROJECT_SOURCE_DIR}/scripts/wine-run
    $<TARGET_FILE:registrar_registration_tests>)
set_tests_properties(registrar.registration PROPERTIES
  RESOURCE_LOCK registrar_prefix TIMEOUT 300)

# The dialog, driven with xdotool on a virtual X server.
add_test(NAME registrar.dialog_under_xvfb
  COMMAND ${own_prefix} ${CMAKE_CURRENT_SOURCE_DIR}/dialog_test_win.sh
    $<TARGET_FILE:registrar> $<TARGET_FILE:testcomponent>
    ${CMAKE_BINARY_DIR}/artifacts)
set_tests_properties(registrar.dialog_under_xvfb PROPERTIES
  RESOURCE_LOCK registrar_prefix TIMEOUT 300)
