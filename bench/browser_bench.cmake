# Benchmarks of the catalogue browser.
