# Benchmarks of the workbook reader and the box import.
add_executable(bench_import bench_import.cpp)
target_link_libraries(bench_import PRIVATE veltara_core PkgConfig::XLSXWRITER)
target_compile_definitions(bench_import PRIVATE VELTARA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
