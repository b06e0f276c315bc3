# Renders the program's SVG icon at the sizes Windows shows and packs them into one .ico file.
# Defines: SVG (the icon), ICO (the file to write), RSVG (rsvg-convert), MAGICK (ImageMagick's
# convert), WORK (a folder for the rendered sizes).
file(MAKE_DIRECTORY "${WORK}")
set(images "")
foreach(size 16 24 32 48 64 256)
  set(image "${WORK}/icon-${size}.png")
  execute_process(COMMAND "${RSVG}" -w ${size} -h ${size} "${SVG}" -o "${image}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "rsvg-convert could not render ${SVG} at ${size} pixels")
  endif()
  list(APPEND images "${image}")
endforeach()
execute_process(COMMAND "${MAGICK}" ${images} "${ICO}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "convert could not write ${ICO}")
endif()
