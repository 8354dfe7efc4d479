# Benchmarks of the blank, its dieline and the Развёртка view.
add_executable(bench_blank bench_blank.cpp)
target_link_libraries(bench_blank PRIVATE veltara_gui)
