# Writes kestrane.pc for the prefix being installed into (run from the install script, where
# CMAKE_INSTALL_PREFIX is the prefix of this installation).
function(kestrane_write_pkgconfig template output)
  set(prefix "${CMAKE_INSTALL_PREFIX}")
  foreach(kind LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${KESTRANE_PC_${kind}}")
      set(KESTRANE_PC_FULL_${kind} "${KESTRANE_PC_${kind}}")
    else()
      set(KESTRANE_PC_FULL_${kind} "\${prefix}/${KESTRANE_PC_${kind}}")
    endif()
  endforeach()
  configure_file("${template}" "${output}" @ONLY)
endfunction()
