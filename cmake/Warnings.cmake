# Warnings on for our own targets; call parvane_warnings(target).
function(parvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()
