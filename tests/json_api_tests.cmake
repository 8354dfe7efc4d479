# Tests of the local JSON API server: a real HTTP client against the real server on a free port.
veltara_test(tst_json_api)
veltara_test(tst_json_api_connections)
