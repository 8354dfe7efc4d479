# Benchmark of the local JSON API: bench_json_api serves the worked example document and
# parts/json_api.sh measures it with wrk against nginx serving the same bytes.
add_executable(bench_json_api bench_json_api.cpp)
target_link_libraries(bench_json_api PRIVATE veltara_core)
