# The web build (emscripten; see scripts/web.sh).
# The engine reports errors with exceptions in places (routines, content files):
# emscripten turns them off unless asked.
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -mtail-call)
# Standard headers its libc++ (13) lacks, in terms of what it has.
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web-include)

# The web build's header libraries: nlohmann/json, glm and stb from the system, seen
# through a folder of their own so that the system's other headers (glibc's) never
# shadow emscripten's.
set(LEDGER_SYSTEM_INCLUDE "/usr/include" CACHE PATH "Where the header libraries are installed")
set(web_include ${CMAKE_BINARY_DIR}/header-libraries)
file(MAKE_DIRECTORY ${web_include})
foreach(library nlohmann glm stb)
  if(NOT EXISTS ${LEDGER_SYSTEM_INCLUDE}/${library})
    message(FATAL_ERROR "${LEDGER_SYSTEM_INCLUDE}/${library} is missing (scripts/setup.sh installs it)")
  endif()
  file(CREATE_LINK ${LEDGER_SYSTEM_INCLUDE}/${library} ${web_include}/${library} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_include})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${web_include})
