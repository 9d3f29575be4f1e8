# `cmake --install`: the programs, the engine libraries and the files the
# programs look for beside themselves, all in one program folder
# (<prefix>/lib/vosket), with links to the two programs in <prefix>/bin.
include(GNUInstallDirs)
set(VK_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/vosket)

set(vk_installed vosketq vosketdp vosketqp voskextern vosk2r)
if(TARGET vosketw)
  list(APPEND vk_installed vosketw)
endif()
# Each finds the others in its own folder.
set_target_properties(${vk_installed} PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS ${vk_installed}
  RUNTIME DESTINATION ${VK_PROGRAM_DIR}
  LIBRARY DESTINATION ${VK_PROGRAM_DIR})

# The engine's help text and demonstration file.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/engine/help/ DESTINATION ${VK_PROGRAM_DIR}/help)
install(FILES ${PROJECT_SOURCE_DIR}/engine/demo/VKADEMO DESTINATION ${VK_PROGRAM_DIR})

set(vk_links vosketq)
if(TARGET vosketw)
  list(APPEND vk_links vosketw)
  # The windowed program's local help, style sheet, command descriptions and
  # the introduction demonstration's workspace (its file, script and data).
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/help/ DESTINATION ${VK_PROGRAM_DIR}/help)
  install(FILES ${PROJECT_SOURCE_DIR}/frontend/resources/VOSKETX.xsl
                ${PROJECT_SOURCE_DIR}/frontend/resources/AutoComplete.xml
          DESTINATION ${VK_PROGRAM_DIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/frontend/resources/Demo/
          DESTINATION ${VK_PROGRAM_DIR}/Demo)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/longley.txt DESTINATION ${VK_PROGRAM_DIR}/Demo)
endif()

foreach(program ${vk_links})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${VK_PROGRAM_DIR}/${program}\" \"\${bin}/${program}\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/${program} -> ../${VK_PROGRAM_DIR}/${program}\")")
endforeach()
