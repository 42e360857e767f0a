# The web page: bmlevel linked for the browser (Asyncify for its waits, one
# module made anew for each run), and the site folder with the page, its
# style sheet and script beside the program's .js and .wasm.
set(web_page_dir ${CMAKE_SOURCE_DIR}/src/platform/web/page)
set(BMLEVEL_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the web build puts the site")

target_link_options(bmlevel PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createBmlevel -sENVIRONMENT=web
  -sINVOKE_RUN=0
  "-sEXPORTED_FUNCTIONS=_main,_web_write_demo_saves"
  "-sEXPORTED_RUNTIME_METHODS=callMain,FS,ccall"
  --closure=0)
set_target_properties(bmlevel PROPERTIES SUFFIX ".js")

# The page's font: DejaVu Sans Mono (Debian's fonts-dejavu-core) cut down to
# the 256 glyphs of the screen, so that every browser draws the same grid
# with box-drawing characters that fill their cells; its license beside it.
set(BMLEVEL_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf CACHE FILEPATH "The page's monospaced font")
set(BMLEVEL_WEB_FONT_LICENSE /usr/share/doc/fonts-dejavu-core/copyright CACHE FILEPATH "Its license")
find_program(BMLEVEL_NODE NAMES node nodejs REQUIRED)
# fontTools comes from Debian's python3-fonttools, for Debian's Python.
find_program(BMLEVEL_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT BMLEVEL_SYSTEM_PYTHON)
  find_program(BMLEVEL_SYSTEM_PYTHON NAMES python3 REQUIRED)
endif()
add_executable(bmlevel-web-glyphs src/platform/web/glyphs.cpp)
target_link_libraries(bmlevel-web-glyphs PRIVATE bm_core)
target_link_options(bmlevel-web-glyphs PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/screen-font.woff
  COMMAND ${BMLEVEL_NODE} $<TARGET_FILE:bmlevel-web-glyphs> ${CMAKE_BINARY_DIR}/screen-glyphs.txt
  COMMAND ${BMLEVEL_SYSTEM_PYTHON} -m fontTools.subset ${BMLEVEL_WEB_FONT}
          --unicodes-file=${CMAKE_BINARY_DIR}/screen-glyphs.txt --layout-features= --drop-tables+=FFTM --flavor=woff
          --output-file=${BMLEVEL_SITE_DIR}/screen-font.woff
  DEPENDS bmlevel-web-glyphs ${BMLEVEL_WEB_FONT} VERBATIM)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/screen-font-license.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${BMLEVEL_WEB_FONT_LICENSE} ${BMLEVEL_SITE_DIR}/screen-font-license.txt
  DEPENDS ${BMLEVEL_WEB_FONT_LICENSE} VERBATIM)

# The style sheet: the page's own, then the screen's colours, each text
# colour made readable on its background.
add_executable(bmlevel-web-colours src/platform/web/colours.cpp)
target_link_libraries(bmlevel-web-colours PRIVATE bm_web_translate)
target_link_options(bmlevel-web-colours PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0)
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/style.css
  COMMAND ${BMLEVEL_NODE} $<TARGET_FILE:bmlevel-web-colours> ${web_page_dir}/style.css ${BMLEVEL_SITE_DIR}/style.css
  DEPENDS bmlevel-web-colours ${web_page_dir}/style.css VERBATIM)

set(web_page_files index.html page.js manifest.webmanifest)
set(site_outputs)
foreach(file ${web_page_files})
  add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${web_page_dir}/${file} ${BMLEVEL_SITE_DIR}/${file}
    DEPENDS ${web_page_dir}/${file} VERBATIM)
  list(APPEND site_outputs ${BMLEVEL_SITE_DIR}/${file})
endforeach()
add_custom_command(OUTPUT ${BMLEVEL_SITE_DIR}/bmlevel.js ${BMLEVEL_SITE_DIR}/bmlevel.wasm
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:bmlevel>/bmlevel.js $<TARGET_FILE_DIR:bmlevel>/bmlevel.wasm
          ${BMLEVEL_SITE_DIR}/
  DEPENDS bmlevel VERBATIM)
list(APPEND site_outputs ${BMLEVEL_SITE_DIR}/style.css ${BMLEVEL_SITE_DIR}/bmlevel.js ${BMLEVEL_SITE_DIR}/bmlevel.wasm
  ${BMLEVEL_SITE_DIR}/screen-font.woff ${BMLEVEL_SITE_DIR}/screen-font-license.txt)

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
  COMMAND ${BMLEVEL_SYSTEM_PYTHON} ${web_site_tool} worker ${web_page_dir}/worker.js.in ${BMLEVEL_SITE_DIR}/worker.js
          ${BMLEVEL_SITE_DIR} ${site_names}
  DEPENDS ${web_site_tool} ${web_page_dir}/worker.js.in ${site_outputs} VERBATIM)
add_custom_target(site ALL DEPENDS ${site_outputs} ${BMLEVEL_SITE_DIR}/worker.js)
