# The web page: bmlevel linked for the browser (Asyncify for its waits, one
# module made anew for each run), and the site folder with the page, its
# style sheet and script beside the program's .js and .wasm.
set(web_page_dir ${CMAKE_SOURCE_DIR}/src/platform/web/page)
set(BMLEVEL_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the web build puts the site")

find_program(BMLEVEL_NODE NAMES node nodejs REQUIRED)
# Debian's Python, for the build steps: fontTools comes from Debian's
# python3-fonttools, and brotli (for WOFF2) from python3-brotli.
find_program(BMLEVEL_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT BMLEVEL_SYSTEM_PYTHON)
  find_program(BMLEVEL_SYSTEM_PYTHON NAMES python3 REQUIRED)
endif()

# Built for size (the sources too, see CMakeLists.txt), with the smaller of
# Emscripten's allocators: the program allocates little, and rarely.
set(web_link_options
  -sMODULARIZE -sEXPORT_NAME=createBmlevel -sENVIRONMENT=web
  -sINVOKE_RUN=0 -sMALLOC=emmalloc
  "-sEXPORTED_FUNCTIONS=_main,_web_write_demo_saves"
  "-sEXPORTED_RUNTIME_METHODS=callMain,FS,ccall"
  --closure=0)
find_program(BMLEVEL_WASM_DIS NAMES wasm-dis REQUIRED)  # Debian's binaryen, which emscripten brings

# Asyncify instruments only the functions that can reach a wait, as found
# in the same program linked without it (asyncify_list.py): its own
# analysis would take every call through a pointer for one that waits.
add_executable(bmlevel-calls src/main.cpp)
target_link_libraries(bmlevel-calls PRIVATE bm_core ${bm_backend})
target_link_options(bmlevel-calls PRIVATE ${web_link_options} --profiling-funcs)
set_target_properties(bmlevel-calls PROPERTIES SUFFIX ".js")
set(web_asyncify_list ${CMAKE_BINARY_DIR}/asyncify-functions.txt)
set(web_async_sources ${CMAKE_SOURCE_DIR}/src/platform/web/backend.cpp)
add_custom_command(OUTPUT ${web_asyncify_list}
  COMMAND ${BMLEVEL_WASM_DIS} $<TARGET_FILE_DIR:bmlevel-calls>/bmlevel-calls.wasm -o ${CMAKE_BINARY_DIR}/bmlevel-calls.wat
  COMMAND ${BMLEVEL_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/src/platform/web/asyncify_list.py
          ${CMAKE_BINARY_DIR}/bmlevel-calls.wat ${web_asyncify_list} ${web_async_sources}
  DEPENDS bmlevel-calls ${CMAKE_SOURCE_DIR}/src/platform/web/asyncify_list.py ${web_async_sources} VERBATIM)
add_custom_target(web_asyncify_list DEPENDS ${web_asyncify_list})

target_link_options(bmlevel PRIVATE ${web_link_options}
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 "-sASYNCIFY_ONLY=@${web_asyncify_list}")
add_dependencies(bmlevel web_asyncify_list)
set_target_properties(bmlevel PROPERTIES SUFFIX ".js" LINK_DEPENDS ${web_asyncify_list})

# The page's font: DejaVu Sans Mono (Debian's fonts-dejavu-core) cut down to
# the 256 glyphs of the screen, so that every browser draws the same grid
# with box-drawing characters that fill their cells, as WOFF2 (fontTools
# compresses it with Debian's python3-brotli); its license beside it.
set(BMLEVEL_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf CACHE FILEPATH "The page's monospaced font")
set(BMLEVEL_WEB_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "Its license")
add_executable(bmlevel-web-glyphs src/platform/web/glyphs.cpp)
target_link_libraries(bmlevel-web-glyphs PRIVATE bm_core)
target_link_options(bmlevel-web-glyphs PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/screen-font.woff2
  COMMAND ${BMLEVEL_NODE} $<TARGET_FILE:bmlevel-web-glyphs> ${CMAKE_BINARY_DIR}/screen-glyphs.txt
  COMMAND ${BMLEVEL_SYSTEM_PYTHON} -m fontTools.subset ${BMLEVEL_WEB_FONT}
          --unicodes-file=${CMAKE_BINARY_DIR}/screen-glyphs.txt --layout-features= --drop-tables+=FFTM --flavor=woff2
          --output-file=${BMLEVEL_SITE_DIR}/screen-font.woff2
  DEPENDS bmlevel-web-glyphs ${BMLEVEL_WEB_FONT} VERBATIM)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/screen-font-license.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${BMLEVEL_WEB_FONT_LICENSE} ${BMLEVEL_SITE_DIR}/screen-font-license.txt
  DEPENDS ${BMLEVEL_WEB_FONT_LICENSE} VERBATIM)

# The style sheet: the page's own, then the screen's colours, each text
# colour made readable on its background; served without its comments.
add_executable(bmlevel-web-colours src/platform/web/colours.cpp)
target_link_libraries(bmlevel-web-colours PRIVATE bm_web_translate)
target_link_options(bmlevel-web-colours PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/style.css
  COMMAND ${BMLEVEL_NODE} $<TARGET_FILE:bmlevel-web-colours> ${web_page_dir}/style.css ${CMAKE_BINARY_DIR}/style.css
  COMMAND ${BMLEVEL_SYSTEM_PYTHON} ${CMAKE_SOURCE_DIR}/src/platform/web/site.py css ${CMAKE_BINARY_DIR}/style.css
          ${BMLEVEL_SITE_DIR}/style.css
  DEPENDS bmlevel-web-colours ${web_page_dir}/style.css ${CMAKE_SOURCE_DIR}/src/platform/web/site.py VERBATIM)

set(web_page_files index.html manifest.webmanifest)
set(site_outputs)
foreach(file ${web_page_files})
  add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_page_dir}/${file} ${BMLEVEL_SITE_DIR}/${file}
    DEPENDS ${web_page_dir}/${file} VERBATIM)
  list(APPEND site_outputs ${BMLEVEL_SITE_DIR}/${file})
endforeach()
# The scripts minified by Debian's terser (node-terser), found through
# Debian's Node modules.
set(BMLEVEL_NODE_MODULES /usr/share/nodejs CACHE PATH "Where Node finds terser")
set(web_minify ${CMAKE_COMMAND} -E env NODE_PATH=${BMLEVEL_NODE_MODULES} ${BMLEVEL_NODE}
  ${CMAKE_SOURCE_DIR}/src/platform/web/minify.mjs)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/page.js
  COMMAND ${web_minify} ${web_page_dir}/page.js ${BMLEVEL_SITE_DIR}/page.js
  DEPENDS ${web_page_dir}/page.js ${CMAKE_SOURCE_DIR}/src/platform/web/minify.mjs VERBATIM)
list(APPEND site_outputs ${BMLEVEL_SITE_DIR}/page.js)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/bmlevel.js ${BMLEVEL_SITE_DIR}/bmlevel.wasm
  COMMAND ${web_minify} $<TARGET_FILE_DIR:bmlevel>/bmlevel.js ${BMLEVEL_SITE_DIR}/bmlevel.js
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:bmlevel>/bmlevel.wasm ${BMLEVEL_SITE_DIR}/
  DEPENDS bmlevel ${CMAKE_SOURCE_DIR}/src/platform/web/minify.mjs VERBATIM)
list(APPEND site_outputs ${BMLEVEL_SITE_DIR}/style.css ${BMLEVEL_SITE_DIR}/bmlevel.js ${BMLEVEL_SITE_DIR}/bmlevel.wasm
  ${BMLEVEL_SITE_DIR}/screen-font.woff2 ${BMLEVEL_SITE_DIR}/screen-font-license.txt)

# The web app manifest's icons, drawn from the pixels of icon.txt.
set(web_site_tool ${CMAKE_SOURCE_DIR}/src/platform/web/site.py)
foreach(size 192 512)
  add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/icon-${size}.png
    COMMAND ${BMLEVEL_SYSTEM_PYTHON} ${web_site_tool} icon ${web_page_dir}/icon.txt ${size}
            ${BMLEVEL_SITE_DIR}/icon-${size}.png
    DEPENDS ${web_site_tool} ${web_page_dir}/icon.txt VERBATIM)
  list(APPEND site_outputs ${BMLEVEL_SITE_DIR}/icon-${size}.png)
endforeach()

# The service worker, last: it keeps every other file of the site, in a
# cache named by a hash of them all.
set(site_names)
foreach(output ${site_outputs})
  get_filename_component(name ${output} NAME)
  list(APPEND site_names ${name})
endforeach()
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/worker.js
  COMMAND ${BMLEVEL_SYSTEM_PYTHON} ${web_site_tool} worker ${web_page_dir}/worker.js.in ${CMAKE_BINARY_DIR}/worker.js
          ${BMLEVEL_SITE_DIR} ${site_names}
  COMMAND ${web_minify} ${CMAKE_BINARY_DIR}/worker.js ${BMLEVEL_SITE_DIR}/worker.js
  DEPENDS ${web_site_tool} ${web_page_dir}/worker.js.in ${site_outputs} ${CMAKE_SOURCE_DIR}/src/platform/web/minify.mjs VERBATIM)
add_custom_target(site ALL DEPENDS ${site_outputs} ${BMLEVEL_SITE_DIR}/worker.js)
