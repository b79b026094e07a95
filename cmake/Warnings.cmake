# One warning set for every target of the project.
function(afx_target_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(AFX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
