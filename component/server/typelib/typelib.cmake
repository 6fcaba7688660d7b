# vandrel_typelib(TARGET): builds the component's type library from the
# operation tables (dual_operations.idl.in, qorbix.idl) with widl, from
# Debian's mingw-w64-tools, and embeds it in the DLL TARGET as its
# resource TYPELIB 1. widl resolves IDispatch from wine's stdole2.tlb.
# The library's SYSKIND is the DLL's bitness: the widl of its own triplet.
find_program(VANDREL_WIDL NAMES ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32-widl REQUIRED)
find_path(VANDREL_STDOLE2_DIR stdole2.tlb
  PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VANDREL_TYPELIB_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(vandrel_typelib target)
  set(out ${CMAKE_BINARY_DIR}/typelib)
  set(tlb ${out}/qorbix.tlb)
  if(NOT TARGET vandrel_typelib_file)
    set(bodies)
    foreach(table wsfev1 wsaa wsfex)
      set(def ${PROJECT_SOURCE_DIR}/component/api/${table}_operations.def)
      add_custom_command(OUTPUT ${out}/${table}_dual.idl
        COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
        COMMAND ${CMAKE_C_COMPILER} -E -P -x c -I${PROJECT_SOURCE_DIR}
          "-DOPERATIONS_TABLE=\"component/api/${table}_operations.def\""
          ${VANDREL_TYPELIB_SOURCE_DIR}/dual_operations.idl.in
          -o ${out}/${table}_dual.idl
        DEPENDS ${def} ${VANDREL_TYPELIB_SOURCE_DIR}/dual_operations.idl.in
        VERBATIM)
      list(APPEND bodies ${out}/${table}_dual.idl)
    endforeach()
    add_custom_command(OUTPUT ${tlb}
      COMMAND ${VANDREL_WIDL} -t -I ${out} -L ${VANDREL_STDOLE2_DIR}
        -o ${tlb} ${VANDREL_TYPELIB_SOURCE_DIR}/qorbix.idl
      DEPENDS ${bodies} ${VANDREL_TYPELIB_SOURCE_DIR}/qorbix.idl
      VERBATIM)
    add_custom_target(vandrel_typelib_file DEPENDS ${tlb})
    # The library as the DLL's resource TYPELIB 1, where LoadTypeLibEx
    # finds it from the DLL's own path.
    file(WRITE ${out}/qorbix_typelib.rc "1 TYPELIB \"${tlb}\"\n")
  endif()
  target_sources(${target} PRIVATE ${out}/qorbix_typelib.rc)
  set_source_files_properties(${out}/qorbix_typelib.rc
    TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${tlb})
  add_dependencies(${target} vandrel_typelib_file)
endfunction()
