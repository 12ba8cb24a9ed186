OK                 README.TXT
OK                 DATA.BIN
OK                 SUB\NOTE.TXT
3 entries tested: 3 OK; the check value is a 4-byte XOR of the data, much weaker than a CRC
