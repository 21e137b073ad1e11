# The program and the app it loads carry no test stand-in: the fakes are the library KivroFakes,
# which only tests link.
# Its only mention of one is XTest's xcb_test_fake_input, which it calls and does not define.
add_test(NAME app.Platform.ProgramDefinesNoFake
         COMMAND sh -c "! nm -C --defined-only \"$1\" \"$2\" | grep -i 'fake\\|MemoryKeyStore'" sh $<TARGET_FILE:Kivro>
                 $<TARGET_FILE:kivro-app>)
