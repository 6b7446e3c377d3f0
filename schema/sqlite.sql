-- The store database on SQLite: every table and column the system uses, the
-- indexes of its hot queries. Each statement may run again on a database
-- that has it already (a new program adds what is missing at its next
-- connect). Dates are text "YYYY-MM-DD HH:MM:SS" ("YYYY-MM-DD" for a date at
-- midnight). Every table has the identity RNo, which only rises: the order
-- screen's paging and its new-row check rely on later rows having higher
-- numbers (AUTOINCREMENT never hands out a number again).

-- Store parameters.
CREATE TABLE IF NOT EXISTS xxPARAM (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  ParamID TEXT NOT NULL,
  ParamName TEXT,
  ParamValue TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE UNIQUE INDEX IF NOT EXISTS xxPARAM_ParamID ON xxPARAM (ParamID);

-- Code lists: descriptions of codes per code type.
CREATE TABLE IF NOT EXISTS xxCODE (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  CodeType TEXT,
  Code TEXT,
  Dscp TEXT,
  Remark TEXT,
  ProgCode TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE INDEX IF NOT EXISTS xxCODE_Code ON xxCODE (CodeType, Code);

-- Running numbers: one row per number type, code and partition.
CREATE TABLE IF NOT EXISTS xxNO (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  NoType TEXT NOT NULL DEFAULT '',
  NoCode TEXT NOT NULL DEFAULT '',
  NoBy TEXT NOT NULL DEFAULT '',
  NoNext INTEGER,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE UNIQUE INDEX IF NOT EXISTS xxNO_Key ON xxNO (NoType, NoCode, NoBy);

-- Application log.
CREATE TABLE IF NOT EXISTS xxAPLOG (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  UserID TEXT,
  LoginWS TEXT,
  ProgID TEXT,
  ActionID TEXT,
  LogMsg TEXT,
  Remark TEXT,
  FileDate DATETIME
);

-- Order heads: one row per imported order, open while OPDate is NULL.
CREATE TABLE IF NOT EXISTS ORDERH (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate DATETIME,
  OrderPID TEXT,
  OrderDate DATETIME,
  AreaNo INTEGER,
  TblNo INTEGER,
  TblName TEXT,
  TblSeq INTEGER,
  OrderAmt NUMERIC(14,2),
  CheckNo TEXT,
  BillTime TEXT,
  CustTotal INTEGER,
  CustCount01 INTEGER,
  CustCount02 INTEGER,
  CustCount03 INTEGER,
  CustCount04 INTEGER,
  ServID TEXT,
  UserID TEXT,
  Remark TEXT,
  POSID TEXT,
  StoreID TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE INDEX IF NOT EXISTS ORDERH_OpenOrder ON ORDERH (OrderPID) WHERE OPDate IS NULL;
CREATE INDEX IF NOT EXISTS ORDERH_OPDate ON ORDERH (OPDate);

-- Order items: one row per item line, open while OPDate is NULL. The order
-- screen polls the open rows every second by RNo.
CREATE TABLE IF NOT EXISTS ORDERI (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate DATETIME,
  OrderPID TEXT,
  OrderDate DATETIME,
  OrderTime TEXT,
  TblName TEXT,
  TblSeq INTEGER,
  TypeNo INTEGER,
  ListNo INTEGER,
  ItemName TEXT,
  ItemType TEXT,
  Price NUMERIC(14,2),
  Qty NUMERIC(12,2),
  Amt NUMERIC(14,2),
  PriceType TEXT,
  PriceCap TEXT,
  KPort TEXT,
  POSID TEXT,
  DelMark TEXT,
  KPMark TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME,
  ItemCode TEXT,
  OrderUserID TEXT,
  RefCheckNo TEXT,
  RefKPType TEXT,
  ServType TEXT,
  KSMark TEXT,
  StoreID TEXT
);
-- Open rows (OPDate NULL) in RNo order for the poll and the screen's pages;
-- closed rows by business date for the day-end's clean-up.
CREATE INDEX IF NOT EXISTS ORDERI_OpenRows ON ORDERI (OPDate, RNo);
CREATE INDEX IF NOT EXISTS ORDERI_OpenOrder ON ORDERI (OrderPID) WHERE OPDate IS NULL;
-- The order screen's new-row check: the highest open row without walking closed ones.
CREATE INDEX IF NOT EXISTS ORDERI_OpenRNo ON ORDERI (RNo) WHERE OPDate IS NULL;
