# Install layout. The build tree mirrors the install tree, so programs find
# their helpers and data the same way in both.

# A helper program that the programs start: built into libexec/parvane of the
# build tree and installed to libexec/parvane. Call parvane_helper(target)
# after add_executable().
function(parvane_helper target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PARVANE_LIBEXEC_OUTPUT_DIR})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/parvane)
  # The install test checks that each helper arrives.
  set_property(GLOBAL APPEND PROPERTY PARVANE_HELPERS ${target})
endfunction()
