' Late binding of the export-invoice class: Cowsaa logs in for "wsfex",
' Qorbix.Cowsfex takes its ticket and gets a CAE for the next export
' invoice of goods. Arguments: certificate, key, WSAA URL, WSFEXv1 URL,
' CUIT. Prints "FEX <cae> <due> <number>" and exits 0; any failure exits 1.
Option Explicit

Sub Fail(text)
  WScript.Echo "FAIL " & text
  WScript.Quit 1
End Sub

Function Pad(n)
  Pad = Right("0" & n, 2)
End Function

Dim args, aa, fx, number, id, today
Set args = WScript.Arguments

Set aa = CreateObject("Qorbix.Cowsaa")
If Not aa.Login(args(0), args(1), "wsfex", args(2)) Then Fail "Cowsaa.Login: " & aa.ErrorDescription

Set fx = CreateObject("Qorbix.Cowsfex")
fx.Cuit CDbl(args(4))
fx.ServiceUrl args(3)
fx.Ticket aa.Token, aa.Sign
If Not fx.ServiceStatus Then Fail "ServiceStatus: " & fx.ErrorDescription
If Not fx.LastNumber(3, 19) Then Fail "LastNumber: " & fx.ErrorDescription
number = fx.LastNumberValue + 1
If Not fx.LastId Then Fail "LastId: " & fx.ErrorDescription
id = fx.LastIdValue + 1

today = Year(Now) & Pad(Month(Now)) & Pad(Day(Now))
fx.AddInvoice id, 19, 3, number, today, 1, "N", 203, "Importadora Sul Ltda", 50000000016, _
  "Rua 1", "", "DOL", 1180.5, "", "", 125, "", "Transferencia", "FOB", "", 1, ""
fx.AddItem "A1", "Lana", 10, 1, 12.5, 0, 125
If Not fx.Authorize Then Fail "Authorize: " & fx.ErrorCode & " " & fx.ErrorDescription
If fx.CaeResult <> "A" Then Fail "refused: " & fx.Observations

WScript.Echo "FEX " & fx.Cae & " " & fx.CaeDue & " " & number
WScript.Quit 0
