# Benchmark of the local JSON API.
