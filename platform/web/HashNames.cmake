# Run after the link: gives the module, its wasm and its packed resources
# names that carry their content's hash (so the service can let browsers
# cache them for good), removes copies of earlier builds, and writes the
# page (index.html) naming the new module and files.js mapping the loader's
# plain names to the hashed ones.
#   cmake -DOUT=<web folder> -DPAGE=<index.html template> -P HashNames.cmake
file(GLOB stale ${OUT}/marbleglen.*.js ${OUT}/marbleglen.*.wasm ${OUT}/marbleglen.*.data)
if(stale)
  file(REMOVE ${stale})
endif()
set(map "")
foreach(ext js wasm data)
  file(SHA256 ${OUT}/marbleglen.${ext} digest)
  string(SUBSTRING ${digest} 0 16 short)
  file(COPY_FILE ${OUT}/marbleglen.${ext} ${OUT}/marbleglen.${short}.${ext})
  set(hashed_${ext} marbleglen.${short}.${ext})
  string(APPEND map "  'marbleglen.${ext}': 'marbleglen.${short}.${ext}',\n")
endforeach()
file(WRITE ${OUT}/files.js "// Written by the build: the hashed names of this build's files.\nwindow.MARBLEGLEN_FILES = {\n${map}};\n")
set(MODULE_SCRIPT ${hashed_js})
configure_file(${PAGE} ${OUT}/index.html @ONLY)
