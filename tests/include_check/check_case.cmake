# Runs the include check on a small tree: the clean miniature of base/ with one case's files laid
# over it (a case's file replaces base's of the same path).
# cmake -DCASE=<dir> -DWORK=<dir> -DRULES=<ARCHITECTURE.md> -DCOMPILER=<c++> -DCHECK=<check_includes.cmake> -P check_case.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/base/" DESTINATION "${WORK}/tree")
file(GLOB_RECURSE case_files RELATIVE "${CASE}" "${CASE}/*")
foreach(file IN LISTS case_files)
  configure_file("${CASE}/${file}" "${WORK}/tree/${file}" COPYONLY)  # replaces whatever its time stamp
endforeach()
set(ROOT "${WORK}/tree")
set(GRAPH "${WORK}/graph")
include("${CHECK}")
