# vandrel_version_resource(TARGET DESCRIPTION): the Windows VERSIONINFO of
# a shipping program or DLL, from project()'s version, so that Explorer's
# properties, an installer and a support call all read the same number.
function(vandrel_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(VANDREL_FILE_TYPE VFT_DLL)
    set(VANDREL_FILE_NAME ${target}.dll)
  else()
    set(VANDREL_FILE_TYPE VFT_APP)
    set(VANDREL_FILE_NAME ${target}.exe)
  endif()
  set(VANDREL_INTERNAL_NAME ${target})
  set(VANDREL_FILE_DESCRIPTION "${description}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
