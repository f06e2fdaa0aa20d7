# Run after the web game links (cmake -P): copies the page's manifest and icons next
# to it and writes its service worker, named by a hash of the build's files so that
# a new build replaces the cached one.
#   -DPAGE=<app/web/page> -DOUT=<output folder>
set(hashes "")
foreach(file index.html index.js index.wasm index.data)
  file(SHA256 "${OUT}/${file}" hash)
  string(APPEND hashes "${hash}")
endforeach()
file(GLOB icons "${PAGE}/icons/*.png")
foreach(file "${PAGE}/manifest.webmanifest" ${icons})
  file(SHA256 "${file}" hash)
  string(APPEND hashes "${hash}")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING "${build}" 0 16 build)
file(COPY "${PAGE}/manifest.webmanifest" DESTINATION "${OUT}")
file(COPY ${icons} DESTINATION "${OUT}/icons")
file(READ "${PAGE}/sw.js" worker)
string(REPLACE "@LEDGER_BUILD@" "${build}" worker "${worker}")
file(WRITE "${OUT}/sw.js" "${worker}")
