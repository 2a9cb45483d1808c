# Fails when a source outside the database layer's back ends uses an engine directly (SQLite's or libpq's headers,
# types or C functions), or a build file outside common/core links one. Run as: cmake -DROOT=<source tree> -P <this>.
# The benchmarks are left out: one of them measures the engine bare beside the layer.
file(GLOB_RECURSE sources RELATIVE ${ROOT}
  ${ROOT}/common/*.h ${ROOT}/common/*.cpp ${ROOT}/shell/*.h ${ROOT}/shell/*.cpp ${ROOT}/modules/*.h
  ${ROOT}/modules/*.cpp ${ROOT}/tools/*.h ${ROOT}/tools/*.cpp ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp)
file(GLOB_RECURSE builds RELATIVE ${ROOT}
  ${ROOT}/shell/CMakeLists.txt ${ROOT}/modules/CMakeLists.txt ${ROOT}/tools/CMakeLists.txt
  ${ROOT}/tests/CMakeLists.txt ${ROOT}/common/widgets/CMakeLists.txt ${ROOT}/cmake/*.cmake)
set(engine_use "<SQLiteCpp/|<sqlite3\\.h>|SQLite::|sqlite3_[a-z]|<libpq-fe\\.h>|PGconn|PGresult|PQ[a-z]+\\(")
set(found)
foreach(f ${sources})
  if(f MATCHES "^common/core/(Sqlite|Postgres)Backend\\.")
    continue()
  endif()
  file(STRINGS ${ROOT}/${f} hits REGEX "${engine_use}")
  if(hits)
    list(APPEND found "${f}: ${hits}")
  endif()
endforeach()
foreach(f ${builds})
  file(STRINGS ${ROOT}/${f} hits REGEX "^[^#]*(SQLiteCpp|SQLite3|LIBPQ|PostgreSQL::|libpq)")
  if(hits)
    list(APPEND found "${f}: ${hits}")
  endif()
endforeach()
if(found)
  list(JOIN found "\n" shown)
  message(FATAL_ERROR "The engine is used outside the database layer:\n${shown}")
endif()
message(STATUS "The engine stays inside the database layer.")
