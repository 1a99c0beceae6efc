# Each library under src/ exposes its own folder and no other: its include
# root in the build tree holds one link, <root>/<folder> -> src/<folder>, so
# "swf/SWFFile.h" resolves for a target only when it links parvane_swf (or a
# library that passes it on). An include across a forbidden line then fails
# to compile instead of linking by accident.
#   parvane_layer(parvane_swf swf)
function(parvane_layer target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
