# Sources of the local JSON API server (widget-free, part of veltara_core).
set(VELTARA_JSON_API_SOURCES src/handoff/json_api_server.cpp)
