-- The message database (ini key NRMSG, "NRMSG.MDB" by default): an SQLite
-- file in the program folder with the message texts the library looks up by
-- id. "%%1", "%%2" and "%%3" in a text are filled with the caller's arguments.
CREATE TABLE IF NOT EXISTS Msg (
  MsgID TEXT PRIMARY KEY,
  MsgText TEXT
);
