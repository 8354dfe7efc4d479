# Tests of the local JSON API server.
