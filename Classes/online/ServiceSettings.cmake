# The game service's endpoint and namespace, fixed at build time; the
# environment variables of the same names override them when the game runs.
set(MARBLEGLEN_SERVICE_URL "http://127.0.0.1:8080/Service/TrailmarkService?wsdl"
    CACHE STRING "Endpoint (http or https URL) of the game service")
set(MARBLEGLEN_SERVICE_NS "http://trailmark.marbleglen.local/"
    CACHE STRING "Namespace URI of the game service's methods, with its trailing slash")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/ServiceSettings.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             "MARBLEGLEN_SERVICE_URL_DEFAULT=\"${MARBLEGLEN_SERVICE_URL}\""
             "MARBLEGLEN_SERVICE_NS_DEFAULT=\"${MARBLEGLEN_SERVICE_NS}\"")
