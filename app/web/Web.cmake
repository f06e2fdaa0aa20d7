# The web game (emscripten): index.html, index.js, index.wasm and index.data (the
# packed content/) in LEDGER_WEB_OUTPUT_DIR. Only what the page needs is compiled:
# the command-line parser, the front-end core, the autopilots, the web pieces.
set(LEDGER_WEB_OUTPUT_DIR ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the web page's files go")

set(web_app_folders cli frontend headless web)
set(WEB_APP_SOURCES)
foreach(folder ${web_app_folders})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  list(APPEND WEB_APP_SOURCES ${sources})
endforeach()

add_executable(ledgerdash_web ${WEB_APP_SOURCES})
target_link_libraries(ledgerdash_web PRIVATE ledger_game ledger_render ledger_audio_openal)
target_compile_definitions(ledgerdash_web PRIVATE LEDGER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
ledger_warnings(ledgerdash_web)
target_precompile_headers(ledgerdash_web REUSE_FROM ledger_engine)

file(GLOB_RECURSE web_content CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/*)
set(web_page ${CMAKE_CURRENT_SOURCE_DIR}/web/page)
set_target_properties(ledgerdash_web PROPERTIES
  OUTPUT_NAME index
  SUFFIX ".html"
  RUNTIME_OUTPUT_DIRECTORY ${LEDGER_WEB_OUTPUT_DIR}
  # The page is relinked when its shell, its hook or the content changes.
  LINK_DEPENDS "${web_page}/shell.html;${web_page}/hook.js;${web_page}/sw.js;${web_page}/manifest.webmanifest;${web_content}")
target_link_options(ledgerdash_web PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web
  # The page is small; its minifier (htmlmin) is no Debian package.
  -sMINIFY_HTML=0
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -lidbfs.js
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/content@/content"
  "SHELL:--shell-file ${web_page}/shell.html"
  "SHELL:--post-js ${web_page}/hook.js")
# The page as an installable app: its manifest, icons and the service worker that
# keeps the build for offline play.
add_custom_command(TARGET ledgerdash_web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DPAGE=${web_page} -DOUT=${LEDGER_WEB_OUTPUT_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/web/ServiceWorker.cmake
  VERBATIM)
