# The project list, the project header and its older form.
target_sources(kyo_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LegacyHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectFolder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectHeader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectPicker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PendingOperation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProjectSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScratchFolder.cpp
)

# The sample project beside the program folder, made once, and the first-run
# seed that lists it. Its user is an ordinary setting of the sample data.
set(KYO_SAMPLE_USER "DEMO" CACHE STRING "The sample project's level-5 user")
set(KYO_SAMPLE_PASSWORD "demo" CACHE STRING "The sample project user's password")
if(TARGET kyo-sample)
  add_custom_target(kyo_sample_project ALL
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:kyo-sample> -DFOLDER=${KYO_SAMPLE_FOLDER}
            -DUSER=${KYO_SAMPLE_USER} -DPASSWORD=${KYO_SAMPLE_PASSWORD}
            -P ${CMAKE_SOURCE_DIR}/cmake/MakeSampleProject.cmake
    DEPENDS kyo-sample
    COMMENT "Writing the sample project when there is none"
    VERBATIM)
endif()
