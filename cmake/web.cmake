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

set(web_page_files index.html style.css page.js)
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
add_custom_target(site ALL DEPENDS ${site_outputs} ${BMLEVEL_SITE_DIR}/bmlevel.js ${BMLEVEL_SITE_DIR}/bmlevel.wasm)
