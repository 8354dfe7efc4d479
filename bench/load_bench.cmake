# Benchmarks of the load layer: fit search over a large catalogue, pallet layer patterns.
add_executable(bench_load bench_load.cpp)
target_link_libraries(bench_load PRIVATE veltara_core)
target_compile_definitions(bench_load PRIVATE VELTARA_SQL_DIR="${CMAKE_SOURCE_DIR}/sql")
