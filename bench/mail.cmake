# mail_bench: the cost of encoding the report (subject words, body lines)
# beside the size of the results list. Run it by hand:
#   build/bench/mail_bench
add_executable(mail_bench ${CMAKE_CURRENT_LIST_DIR}/MailBench.cpp)
target_link_libraries(mail_bench PRIVATE mail benchmark::benchmark)
