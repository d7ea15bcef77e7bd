# The allocator of the programs that gather (tarvik, tarvik-cli, and the benchmarks that stand for
# them): jemalloc. Each worker frees every page it fetched moments later while the records of its
# batch stay until their commit; glibc's arenas fragment under that mix and the fetches slow
# down, where jemalloc's per-thread caches and size classes keep them apart. Sanitizer builds
# keep the sanitizer's own allocator.
option(TARVIK_JEMALLOC "Link the programs with jemalloc" ON)
add_library(tarvik_allocator INTERFACE)
if(TARVIK_JEMALLOC AND NOT TARVIK_SANITIZE)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
    target_link_libraries(tarvik_allocator INTERFACE PkgConfig::JEMALLOC)
endif()
