# The browser build (configured with emcmake): the engine, the game and the web
# host, linked against the libraries scripts/build-web-deps.sh built with
# Emscripten into MARBLEGLEN_WEB_DEPS. The names of the desktop's imported
# targets are kept, so the engine's and the game's CMake lists serve both.
set(MARBLEGLEN_WEB_DEPS "" CACHE PATH "Prefix of the Emscripten-built libraries (scripts/build-web-deps.sh prints it)")
set(MARBLEGLEN_WEB_RESOURCES "" CACHE PATH "The generated resources folder of a desktop build, packed into the page")
if(NOT IS_DIRECTORY "${MARBLEGLEN_WEB_DEPS}/lib")
  message(FATAL_ERROR "MARBLEGLEN_WEB_DEPS must name the prefix scripts/build-web-deps.sh printed")
endif()
if(NOT IS_DIRECTORY "${MARBLEGLEN_WEB_RESOURCES}")
  message(FATAL_ERROR "MARBLEGLEN_WEB_RESOURCES must name a desktop build's resources folder")
endif()

# Exceptions cross library boundaries (jsoncpp throws, the game catches).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

function(web_library name)
  cmake_parse_arguments(W "" "" "LIBS;INCLUDES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(paths)
  foreach(lib ${W_LIBS})
    if(NOT EXISTS ${MARBLEGLEN_WEB_DEPS}/lib/${lib})
      message(FATAL_ERROR "${MARBLEGLEN_WEB_DEPS}/lib/${lib} is missing: run scripts/build-web-deps.sh again")
    endif()
    list(APPEND paths ${MARBLEGLEN_WEB_DEPS}/lib/${lib})
  endforeach()
  set(includes ${MARBLEGLEN_WEB_DEPS}/include)
  foreach(dir ${W_INCLUDES})
    list(APPEND includes ${MARBLEGLEN_WEB_DEPS}/include/${dir})
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${paths}"
                                           INTERFACE_INCLUDE_DIRECTORIES "${includes}")
endfunction()

web_library(PkgConfig::SDL2 LIBS libSDL2_mixer.a libSDL2_ttf.a libSDL2_image.a libSDL2.a libfreetype.a
            libpng16.a libz.a INCLUDES SDL2 freetype2)
web_library(PkgConfig::SQLITE LIBS libsqlite3.a)
web_library(PkgConfig::TINYXML2 LIBS libtinyxml2.a)
web_library(PkgConfig::JSONCPP LIBS libjsoncpp.a)
# The browser carries HTTP (emscripten_fetch) and has no threads in this build.
add_library(PkgConfig::CURL INTERFACE IMPORTED GLOBAL)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

add_subdirectory(engine)
add_subdirectory(Classes)
add_subdirectory(platform/web)
