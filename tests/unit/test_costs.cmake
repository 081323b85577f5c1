# Read by ctest after the discovered tests: the longest tests start first, so
# that with several jobs they do not end the run alone. ctest learns the
# costs of a build folder by itself from its second run; a fresh folder has
# only these.
foreach(t KmlGpx.LargeFilesReadOnTwoThreadsInOrder Ov2Write.RecordsMadeWhileReadingWriteTheSameFile
          HostileInput.XmlLongRunsOfMarkupCharacters Cli.StreamedConversionOfManyRows
          Ov2Write.SkipperLayoutMatchesTheRules DelimitedRead.ArbitraryBytesNeverFail)
  set_tests_properties(${t} PROPERTIES COST 1000)
endforeach()
