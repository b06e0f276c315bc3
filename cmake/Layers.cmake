# The layers' include paths. Every include names its layer ("core/HexFile.h"), and a library's
# include path holds only the layers it may use: each layer has a folder of its own in the build
# tree with one link in it, named after the layer, to the layer's sources, and a library gets the
# folder of its own layer and, through what it links, those of the layers below. So an include of
# "cli/..." or "ui/..." from core/ finds no file and fails to compile.
function(ombrelune_layer target layer)
  set(root ${CMAKE_BINARY_DIR}/layers/${layer})
  if(NOT EXISTS ${root}/${layer})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()
