# Benchmarks of the catalogue browser.
add_executable(bench_browser bench_browser.cpp)
target_link_libraries(bench_browser PRIVATE veltara_gui)
target_compile_definitions(bench_browser PRIVATE VELTARA_SQL_DIR="${CMAKE_SOURCE_DIR}/sql")
