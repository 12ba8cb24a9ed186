OK                 README.TXT
OK                 DATA.BIN
OK                 EMPTY
OK                 SUB\NOTE.TXT
4 entries tested: 4 OK; the check value is a 4-byte XOR of the data, much weaker than a CRC
