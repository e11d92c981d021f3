# Libraries of the platform layer that the runtime links.
find_package(Threads REQUIRED)
target_link_libraries(ulp_core PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
