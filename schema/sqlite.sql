-- The store database on SQLite: every table and column the system uses, the
-- indexes of its hot queries. Each statement may run again on a database
-- that has it already (a new program adds what is missing at its next
-- connect). Dates are text "YYYY-MM-DD HH:MM:SS" ("YYYY-MM-DD" for a date at
-- midnight). Every table has the identity RNo, which only rises: the order
-- screen's paging and its new-row check rely on later rows having higher
-- numbers (AUTOINCREMENT never hands out a number again). A column added to
-- a table after stores were made goes into the table's CREATE and, for the
-- stores made before, into an "ALTER TABLE t ADD COLUMN c ..." at the end of
-- this script: the program runs it only where the column is missing.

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

-- ---------------------------------------------------------------------------
-- The back office's tables: what its record writers, its day clean-up, its
-- menu files and the kitchen printing read or write.
-- ---------------------------------------------------------------------------

-- Marked-item tickets still owed: a row per order, written in the
-- transaction of the order it belongs to. TicketsTaken counts the order's
-- tickets the ticket printer took, in print order, each recorded right after
-- the printer took it; the row goes once the printer took the last. An order
-- whose tickets did not all print (a crash, a printer away) prints the rest
-- at the next scan or start. HeadRNo is the order head's RNo, and
-- TicketDueRow lists the order's marked ORDERI rows by their RNo: the rows
-- keep their numbers when the kitchen moves the order to another table,
-- changes its time or closes the day. A row without HeadRNo was owed before
-- the rows were listed; its rows are found by OrderPID and OrderTime.
CREATE TABLE IF NOT EXISTS TicketDue (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OrderPID TEXT,
  OrderTime TEXT,
  FileDate DATETIME,
  TicketsTaken INTEGER NOT NULL DEFAULT 0,
  HeadRNo INTEGER
);
CREATE TABLE IF NOT EXISTS TicketDueRow (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  HeadRNo INTEGER NOT NULL,
  ItemRNo INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS TicketDueRow_HeadRNo ON TicketDueRow (HeadRNo);

-- Kitchen tickets held back for later printing.
CREATE TABLE IF NOT EXISTS KPDelayLog (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate DATETIME,
  DoTime TEXT,
  DoFlag TEXT,
  OrderPID TEXT,
  OrderTime TEXT,
  KPort TEXT,
  KPortType TEXT,
  KPortPrinter TEXT,
  PrintList TEXT,
  PrintItem TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);

-- Claims on due KPDelayLog rows (KitchenTicketDelay): the station that
-- releases a row claims it here first, in one guarded statement. ClaimedAt
-- is the store's clock (seconds since 1970, UTC), which every station shares;
-- a claim older than any print can take is free to be taken over.
CREATE TABLE IF NOT EXISTS KPDelayClaim (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  DelayRNo INTEGER NOT NULL,
  Claimant TEXT,
  ClaimedAt BIGINT
);
CREATE UNIQUE INDEX IF NOT EXISTS KPDelayClaim_DelayRNo ON KPDelayClaim (DelayRNo);

-- KDS dish slips from their claim to their print. A control screen claims
-- the slip's ORDERI rows under the slip's number (KSMark, the rows listed in
-- KdsSlipRow) in one short transaction, prints outside it, and then marks
-- the slip Printed 'Y'. A slip still unprinted after its claim expired
-- (ClaimedAt: the store's clock, seconds since 1970, UTC) is printed again by
-- any screen, as it was first drawn: its number, rows, time and day.
CREATE TABLE IF NOT EXISTS KdsSlip (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  KPort TEXT,
  SlipNo TEXT,
  ItemName TEXT,
  Printer TEXT,
  PrintTime TEXT,
  BusinessDay TEXT,
  Claimant TEXT,
  ClaimedAt BIGINT,
  Printed TEXT
);
CREATE INDEX IF NOT EXISTS KdsSlip_Unprinted ON KdsSlip (ClaimedAt) WHERE Printed IS NULL;
CREATE TABLE IF NOT EXISTS KdsSlipRow (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  SlipRNo INTEGER NOT NULL,
  ItemRNo INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS KdsSlipRow_SlipRNo ON KdsSlipRow (SlipRNo);

-- Bills. While a bill is void, StoreID holds its former remark and Remark
-- the backup of its amounts.
CREATE TABLE IF NOT EXISTS OCHECK (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate DATETIME,
  CheckDate DATETIME,
  ShiftID TEXT,
  ShiftName TEXT,
  CheckNo TEXT,
  BillTime TEXT,
  OrderAmt NUMERIC(14,2),
  Service NUMERIC(14,2),
  Discount NUMERIC(14,2),
  Tax NUMERIC(14,2),
  CheckAmt NUMERIC(14,2),
  CashAmt NUMERIC(14,2),
  PayType TEXT,
  RoomAmt NUMERIC(14,2),
  RoomDiscount NUMERIC(14,2),
  RoomService NUMERIC(14,2),
  MiscAmt NUMERIC(14,2),
  DeductAmt NUMERIC(14,2),
  DOAmt NUMERIC(14,2),
  PrePayAmt NUMERIC(14,2),
  PayAmt1 NUMERIC(14,2),
  PayAmt2 NUMERIC(14,2),
  PayAmt3 NUMERIC(14,2),
  PayAmt4 NUMERIC(14,2),
  CustNo TEXT,
  VIPNo TEXT,
  CustTotal INTEGER,
  CustCount01 INTEGER,
  CustCount02 INTEGER,
  CustCount03 INTEGER,
  CustCount04 INTEGER,
  ServID TEXT,
  UserID TEXT,
  POSID TEXT,
  DelMark TEXT,
  StoreID TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE INDEX IF NOT EXISTS OCHECK_OPDate ON OCHECK (OPDate);

-- Private-room time of a bill: one row per room and stretch of time, open
-- while OPDate is NULL.
CREATE TABLE IF NOT EXISTS ROOMTIME (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate DATETIME,
  CheckNo TEXT,
  OrderPID TEXT,
  TblName TEXT,
  TimeB TEXT,
  TimeE TEXT,
  RoomAmt NUMERIC(14,2),
  RoomDiscount NUMERIC(14,2),
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE INDEX IF NOT EXISTS ROOMTIME_CheckNo ON ROOMTIME (CheckNo);

-- Customers and members.
CREATE TABLE IF NOT EXISTS CUST (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  CustNO TEXT,
  CustName TEXT,
  CustSName TEXT,
  CustSex TEXT,
  IDNo TEXT,
  BirthDate DATETIME,
  Tel1 TEXT,
  Tel2 TEXT,
  Mobile TEXT,
  Fax TEXT,
  IsuDate DATETIME,
  FirstDate DATETIME,
  GoodThru DATETIME,
  LastDate DATETIME,
  TotalAmt NUMERIC(14,2),
  Point NUMERIC(14,2),
  TPoint NUMERIC(14,2),
  PointValidDate DATETIME,
  BonusAmt NUMERIC(14,2),
  TBonusAmt NUMERIC(14,2),
  BonusAmtValidDate DATETIME,
  CreditAmt NUMERIC(14,2),
  RecvAmt NUMERIC(14,2),
  PreAmt NUMERIC(14,2),
  Zip TEXT,
  BillAddr1 TEXT,
  BillAddr2 TEXT,
  BNo TEXT,
  Contact TEXT,
  Dept TEXT,
  Title TEXT,
  Principal TEXT,
  OldCustNO TEXT,
  ReIsuDate DATETIME,
  BankID TEXT,
  BankName TEXT,
  PayDate DATETIME,
  DiscRate NUMERIC(8,2),
  CSales TEXT,
  Payee TEXT,
  PayType TEXT,
  PayTermCode TEXT,
  InvType TEXT,
  PayAddr1 TEXT,
  PayAddr2 TEXT,
  InvAddr1 TEXT,
  InvAddr2 TEXT,
  EMail TEXT,
  WWW TEXT,
  FmComID TEXT,
  CustMark TEXT,
  Remark1 TEXT,
  Remark2 TEXT,
  Remark TEXT,
  UserID TEXT,
  UpdUserID TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE INDEX IF NOT EXISTS CUST_CustNO ON CUST (CustNO);

-- Stored-value and point card log (no change time).
CREATE TABLE IF NOT EXISTS VCardLog (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  TxnDept TEXT,
  TxnType TEXT,
  CardNo TEXT,
  TxnDate DATETIME,
  TxnAmt NUMERIC(14,2),
  TxnPoint NUMERIC(14,2),
  RefCheckNo TEXT,
  POSID TEXT,
  UserID TEXT,
  Remark TEXT,
  FileDate DATETIME
);

-- Member point transactions.
CREATE TABLE IF NOT EXISTS VIPPointI (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  VIPNo TEXT,
  VIPName TEXT,
  ItemType TEXT,
  TransDate DATETIME,
  Point NUMERIC(14,2),
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME,
  OldVIPNo TEXT
);

-- Card transactions with reader device and balance (no change time); the
-- second log has the same columns.
CREATE TABLE IF NOT EXISTS UCardLog (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OPDate DATETIME,
  TxnType TEXT,
  CardID TEXT,
  DeviceID TEXT,
  TxnSeq INTEGER,
  TxnAmt NUMERIC(14,2),
  BalanceAmt NUMERIC(14,2),
  TxnDateTime TEXT,
  RefNo TEXT,
  LogData TEXT,
  AddAmtLog TEXT,
  POSID TEXT,
  UserID TEXT,
  Remark TEXT,
  FileDate DATETIME
);
CREATE TABLE IF NOT EXISTS UCardLog2 (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OPDate DATETIME,
  TxnType TEXT,
  CardID TEXT,
  DeviceID TEXT,
  TxnSeq INTEGER,
  TxnAmt NUMERIC(14,2),
  BalanceAmt NUMERIC(14,2),
  TxnDateTime TEXT,
  RefNo TEXT,
  LogData TEXT,
  AddAmtLog TEXT,
  POSID TEXT,
  UserID TEXT,
  Remark TEXT,
  FileDate DATETIME
);

-- The sales interface: payments, sale heads and sale lines. Their dates and
-- times are texts.
CREATE TABLE IF NOT EXISTS PAY (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  MACH_NO TEXT,
  SN INTEGER,
  SEQ_NO INTEGER,
  MEDIA_MONEY NUMERIC(14,2),
  MEDIA_NO TEXT,
  CARD_NO TEXT,
  CARD_KIND TEXT,
  MEMBER_ID TEXT
);
CREATE TABLE IF NOT EXISTS SALE_MASTER (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  STORE_NO TEXT,
  MACH_NO TEXT,
  SN INTEGER,
  TX_TYPE TEXT,
  D_DATE TEXT,
  D_TIME TEXT,
  CLASS_NO TEXT,
  CASHIER_NO TEXT,
  SALES_NO TEXT,
  PROD_AMT NUMERIC(14,2),
  SALES_TOL_M NUMERIC(14,2),
  TAXHOLD_TOL_M NUMERIC(14,2),
  TAXFREE_TOL_M NUMERIC(14,2),
  TAX NUMERIC(14,2),
  INV_TOL_M NUMERIC(14,2),
  OVER_MONEY NUMERIC(14,2),
  EMP_NO TEXT,
  MEMBER_NO TEXT,
  UNITE_NO TEXT,
  VALID_FLAG TEXT,
  SALE_DATE TEXT,
  OSCILLATE_NO TEXT,
  SALE_FLAG TEXT
);
CREATE TABLE IF NOT EXISTS SALE_PROD (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  MACH_NO TEXT,
  SN INTEGER,
  SEQ_NO INTEGER,
  PROD_NO TEXT,
  PROD_BARCODE TEXT,
  TAX TEXT,
  SALE_PRICE NUMERIC(14,2),
  PROD_PRICE NUMERIC(14,2),
  PROD_DISC_M NUMERIC(14,2),
  QTY NUMERIC(12,2),
  INWAY_NO TEXT,
  INWAY_PRICE TEXT,
  CLASS_NO TEXT,
  ORG_PRICE NUMERIC(14,2),
  WEIGHT_CD TEXT,
  WEIGHT NUMERIC(12,3)
);

-- The menu: categories (above 10000 the parts of sets), items, item notes,
-- and the entries of the menu-and-rights menus.
CREATE TABLE IF NOT EXISTS MENUTYPE (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeNo INTEGER,
  TypeName TEXT,
  Price1Cap TEXT,
  Price2Cap TEXT,
  Price3Cap TEXT,
  Discount NUMERIC(8,2),
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE INDEX IF NOT EXISTS MENUTYPE_TypeNo ON MENUTYPE (TypeNo);
CREATE TABLE IF NOT EXISTS MENUITEM (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeNo INTEGER,
  ItemNo INTEGER,
  ItemName TEXT,
  ItemType TEXT,
  Price1 NUMERIC(14,2),
  Price2 NUMERIC(14,2),
  Price3 NUMERIC(14,2),
  KPtype TEXT,
  OpenCode TEXT,
  ItemCode TEXT,
  ImgFile TEXT,
  Remark TEXT,
  CtrlFlag TEXT,
  AvailTime TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE INDEX IF NOT EXISTS MENUITEM_Type ON MENUITEM (TypeNo, ItemNo);
CREATE TABLE IF NOT EXISTS MENUNOTE (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeNo INTEGER,
  ListNo INTEGER,
  ItemNote TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS NR_MENUITEM (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  APID TEXT,
  MenuNo INTEGER,
  ItemNo INTEGER,
  ProgID TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);

-- Shifts of a day and materials.
CREATE TABLE IF NOT EXISTS SHIFT (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  ShiftID TEXT,
  ShiftName TEXT,
  TimeB TEXT,
  TimeE TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS MATLIST (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  MatNo TEXT,
  MatType TEXT,
  MatName TEXT,
  MatUnit TEXT,
  MatPrice NUMERIC(14,2),
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);

-- Day tables that the POS and other programs write and the day file holds;
-- StoreID is the store the day file's rows were saved from.
CREATE TABLE IF NOT EXISTS M_CHECK (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OPDate DATETIME,
  UserID TEXT,
  CustTotal INTEGER,
  OrderAmt NUMERIC(14,2),
  Service NUMERIC(14,2),
  Tax NUMERIC(14,2),
  Discount NUMERIC(14,2),
  CheckAmt NUMERIC(14,2),
  CashAmt NUMERIC(14,2),
  CardAmt NUMERIC(14,2),
  SignAmt NUMERIC(14,2),
  PPayAmt NUMERIC(14,2),
  OtherAmt NUMERIC(14,2),
  POSID TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS INVOICE (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OPDate DATETIME,
  CheckNo TEXT,
  InvMonth TEXT,
  InvDate DATETIME,
  InvType TEXT,
  InvNo TEXT,
  BNo TEXT,
  SCharge NUMERIC(14,2),
  InvAmt NUMERIC(14,2),
  DelMark TEXT,
  UserID TEXT,
  POSID TEXT,
  Remark TEXT,
  CardType TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS M_SLIP (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  SlipType TEXT,
  SlipDate DATETIME,
  SlipNo TEXT,
  SlipItem TEXT,
  SlipCode TEXT,
  Amt NUMERIC(14,2),
  UserID TEXT,
  UPdUserID TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS MATRPT (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  SCDate DATETIME,
  SCFlag TEXT,
  MatName TEXT,
  BBDate DATETIME,
  BBQty NUMERIC(12,2),
  InQty NUMERIC(12,2),
  SInQty NUMERIC(12,2),
  SOutQty NUMERIC(12,2),
  ScrapQty NUMERIC(12,2),
  SaleQty NUMERIC(12,2),
  SCQty NUMERIC(12,2),
  Remark TEXT,
  AdjustQty NUMERIC(12,2),
  SOQty NUMERIC(12,2),
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS MATORDER (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OrderDate DATETIME,
  OrderNo TEXT,
  MatName TEXT,
  Qty NUMERIC(12,2),
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS MATIO (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OPDate DATETIME,
  MatIONo TEXT,
  MatNo TEXT,
  MatType TEXT,
  MatUnit TEXT,
  MatPrice NUMERIC(14,2),
  MatName TEXT,
  InQty NUMERIC(12,2),
  SInQty NUMERIC(12,2),
  SOutQty NUMERIC(12,2),
  ScrapQty NUMERIC(12,2),
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS PRODRPT (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  ProdDate DATETIME,
  ItemName TEXT,
  BBQty NUMERIC(12,2),
  Qty NUMERIC(12,2),
  InQty NUMERIC(12,2),
  OutQty NUMERIC(12,2),
  TQty NUMERIC(12,2),
  ODQty NUMERIC(12,2),
  GQty NUMERIC(12,2),
  SaleQty NUMERIC(12,2),
  PCQty NUMERIC(12,2),
  PCAmt NUMERIC(14,2),
  Remark TEXT,
  AdjustQty NUMERIC(12,2),
  Price NUMERIC(14,2),
  SaleAmt NUMERIC(14,2),
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS PRODH (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OPDate DATETIME,
  ProdID TEXT,
  ProdTime TEXT,
  Remark TEXT,
  UserID TEXT,
  POSID TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS PRODI (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreID TEXT,
  OPDate DATETIME,
  ProdID TEXT,
  ProdTime TEXT,
  ListNo INTEGER,
  ItemName TEXT,
  TypeNo INTEGER,
  ItemCode TEXT,
  ItemType TEXT,
  Price NUMERIC(14,2),
  Qty NUMERIC(12,2),
  Amt NUMERIC(14,2),
  PriceType TEXT,
  PriceCap TEXT,
  Remark TEXT,
  POSID TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
-- Tickets: batches of issued tickets and the tickets, by the store that
-- issued (StoreID) and the store that took them (UStoreID).
CREATE TABLE IF NOT EXISTS VESNO_H (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  CSNO TEXT,
  TKBatch TEXT,
  TKType TEXT,
  TKDscp TEXT,
  TKNoB TEXT,
  TKNoE TEXT,
  TKDateS DATETIME,
  StoreID TEXT,
  TKValidDate DATETIME,
  TKCount INTEGER,
  TKPrice NUMERIC(14,2),
  TKAmt NUMERIC(14,2),
  TKCust TEXT,
  TEL1 TEXT,
  TEL2 TEXT,
  Mobile TEXT,
  Zip TEXT,
  ADDR1 TEXT,
  ADDR2 TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS VESNO_I (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  TKNo TEXT,
  CSNO TEXT,
  TKBatch TEXT,
  TKType TEXT,
  TKDateS DATETIME,
  StoreID TEXT,
  TKDateU DATETIME,
  UStoreID TEXT,
  TKPrice NUMERIC(14,2),
  CheckNo TEXT,
  DelMark TEXT,
  TKDateE DATETIME,
  EStoreID TEXT,
  TKRemark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
-- E-invoice lines; OPDate is the business date's text "YYYY/MM/DD".
CREATE TABLE IF NOT EXISTS InvE (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate TEXT,
  InvNo TEXT,
  ListNo INTEGER,
  LineType TEXT,
  LineText TEXT,
  Remark TEXT,
  POSID TEXT,
  StoreID TEXT,
  FileDate DATETIME
);


-- Shifts: one row per cashier shift of a business day; open while TimeE is
-- empty. The unique index lets only one station open a shift number.
CREATE TABLE IF NOT EXISTS OSHIFT (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  OPDate DATETIME,
  ShiftID TEXT,
  ShiftName TEXT,
  UserID TEXT,
  TimeB TEXT,
  TimeE TEXT,
  InvNoB TEXT,
  InvNoE TEXT,
  U_CashAmt NUMERIC(14,2),
  U_CardAmt NUMERIC(14,2),
  U_CardTxnCount INTEGER,
  U_T100 INTEGER,
  U_T200 INTEGER,
  U_T210 INTEGER,
  U_S01 INTEGER,
  U_S02 INTEGER,
  U_S03 INTEGER,
  U_F100 INTEGER,
  U_F50 INTEGER,
  U_AddCashAmt NUMERIC(14,2),
  U_AddCardAmt NUMERIC(14,2),
  U_AddCount INTEGER,
  U_TxnAmt NUMERIC(14,2),
  U_TxnCount INTEGER,
  InvAmt NUMERIC(14,2),
  InvCount INTEGER,
  InvDelCount INTEGER,
  UCardAmt NUMERIC(14,2),
  CheckAmt NUMERIC(14,2),
  CashAmt NUMERIC(14,2),
  PayAmt1 NUMERIC(14,2),
  PayAmt2 NUMERIC(14,2),
  PayAmt3 NUMERIC(14,2),
  PayAmt4 NUMERIC(14,2),
  T100 INTEGER,
  T200 INTEGER,
  T210 INTEGER,
  S01 INTEGER,
  S02 INTEGER,
  S03 INTEGER,
  F100 INTEGER,
  F50 INTEGER,
  ShiftCash NUMERIC(14,2),
  ExpCash NUMERIC(14,2),
  SendCash NUMERIC(14,2),
  Reward NUMERIC(14,2),
  InvItemQty INTEGER,
  InvDelItemQty INTEGER,
  CustTotal INTEGER,
  CustPrice NUMERIC(14,2),
  PayType2Count INTEGER,
  ServiceCount INTEGER,
  ServiceAmt NUMERIC(14,2),
  Discount INTEGER,
  DiscountAmt NUMERIC(14,2),
  SaveAnt NUMERIC(14,2),
  PayType1Count INTEGER,
  TAX NUMERIC(14,2),
  InvDelAmt NUMERIC(14,2),
  POSID TEXT,
  StoreID TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE UNIQUE INDEX IF NOT EXISTS ShiftIdx ON OSHIFT (OPDate, ShiftID);
CREATE INDEX IF NOT EXISTS ShiftIdxStore ON OSHIFT (StoreID, OPDate);

-- Back office, day files: tables that the day files, master-table backups,
-- e-invoice copies and pre-order files read and that other programs write.
-- Dining-room areas and tables, kitchen ports, material usage, report periods and code types: master tables the master-table backup copies.
CREATE TABLE IF NOT EXISTS TBLAREA (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  AreaNo TEXT,
  AreaName TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS TBLINFO (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  AreaNo TEXT,
  TblNo TEXT,
  TblName TEXT,
  TblType TEXT,
  TblSeat INTEGER,
  SeqCount INTEGER,
  DispTop INTEGER,
  DispLeft INTEGER,
  DispWidth INTEGER,
  DispHeight INTEGER,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS MATUSAGE (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  MatName TEXT,
  ItemName TEXT,
  UQty1 NUMERIC(14,2),
  UQty2 NUMERIC(14,2),
  UQty3 NUMERIC(14,2),
  Remark TEXT,
  StkNo TEXT,
  UUnit TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
-- The kitchen ports (KPORT), spelled as the order items' KPort column.
CREATE TABLE IF NOT EXISTS KPort (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  KPort TEXT,
  KPortType TEXT,
  KPortName TEXT,
  PrintList TEXT,
  PrintItem TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS RPTTIMESET (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  ListNo INTEGER,
  RptTimeName TEXT,
  TimeB TEXT,
  TimeE TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS xxCODETYPE (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  CodeType TEXT,
  CodeDscp TEXT,
  SysFlag TEXT,
  CodeLen INTEGER,
  FileDate DATETIME,
  UpdDate DATETIME
);
-- E-invoice log lines; LogDate is the business date's text "YYYY/MM/DD".
CREATE TABLE IF NOT EXISTS InvELog (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  LogDate TEXT,
  CheckNo TEXT,
  InvNo TEXT,
  BNO TEXT,
  ListNo INTEGER,
  LineText TEXT,
  POSID TEXT,
  UserID TEXT,
  Remark TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
-- Pre-orders that the POS writes: one head per order and its lines.
CREATE TABLE IF NOT EXISTS PO_H (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  SourceID TEXT,
  OrderType TEXT,
  OrderNo TEXT,
  OrderDate DATETIME,
  AreaCode TEXT,
  CustName TEXT,
  VIPNo TEXT,
  Addr TEXT,
  TEL1 TEXT,
  TEL2 TEXT,
  UBNo TEXT,
  INVCustName TEXT,
  INVType TEXT,
  PayType TEXT,
  ShipDate DATETIME,
  ShipTime TEXT,
  ShipCustName TEXT,
  ShipAddr TEXT,
  ShipTerm TEXT,
  ShipTEL1 TEXT,
  ShipTEL2 TEXT,
  Discount NUMERIC(14,2),
  MiscAmt NUMERIC(14,2),
  PayedAmt NUMERIC(14,2),
  Amt NUMERIC(14,2),
  INVMark TEXT,
  ClearMark TEXT,
  Status TEXT,
  Remark TEXT,
  POSID TEXT,
  UserID TEXT,
  UpdUserID TEXT,
  StoreID TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
CREATE TABLE IF NOT EXISTS PO_I (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  SourceID TEXT,
  OrderType TEXT,
  OrderNo TEXT,
  OrderDate DATETIME,
  AreaCode TEXT,
  ShipDate DATETIME,
  ShipTime TEXT,
  PayType TEXT,
  ListNo INTEGER,
  TypeNo INTEGER,
  TypeName TEXT,
  ItemName TEXT,
  Price NUMERIC(14,2),
  PriceType TEXT,
  PriceCap TEXT,
  Qty NUMERIC(14,2),
  Amt NUMERIC(14,2),
  KPType TEXT,
  ItemType TEXT,
  ItemCode TEXT,
  DelMark TEXT,
  Remark TEXT,
  POSID TEXT,
  UserID TEXT,
  UpdUserID TEXT,
  StoreID TEXT,
  FileDate DATETIME,
  UpdDate DATETIME
);
-- The voided bills whose pre-order deposits were taken back, each once.
CREATE TABLE IF NOT EXISTS PODepositBack (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  CheckNo TEXT NOT NULL,
  FileDate DATETIME
);
CREATE UNIQUE INDEX IF NOT EXISTS PODepositBack_CheckNo ON PODepositBack (CheckNo);
-- The store's own key: drawn once, when the store is made, and never
-- changed. It moves with the store (copied, moved, backed up, restored
-- elsewhere), so that what the programs keep about a store outside it (the
-- mark of the numbers it gave, the POS folders it serves) finds it by the
-- key, not by where it lies.
CREATE TABLE IF NOT EXISTS xxSTOREKEY (
  RNo INTEGER PRIMARY KEY AUTOINCREMENT,
  StoreKey TEXT NOT NULL
);
INSERT INTO xxSTOREKEY (StoreKey) SELECT lower(hex(randomblob(16))) WHERE NOT EXISTS (SELECT 1 FROM xxSTOREKEY);
