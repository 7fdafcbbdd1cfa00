@echo off
chcp 65001 >nul
rem Разрешает телефонам и планшетам подключаться к серверу зала через брандмауэр Windows.
net session >nul 2>&1
if %errorlevel% equ 0 goto rule
rem Права администратора запрашиваются не больше одного раза: копия, запущенная
rem с правами, получает отметку elevated и без прав не перезапускает себя снова.
if /i "%~1"=="elevated" goto norights
rem Путь передаётся через переменную окружения, а не внутри текста команды:
rem так апостроф или скобка в имени папки не ломают команду PowerShell.
set "TAVLORA_BAT=%~f0"
powershell -NoProfile -Command "Start-Process -FilePath $env:TAVLORA_BAT -ArgumentList 'elevated' -Verb RunAs"
if errorlevel 1 goto norights
exit /b
:rule
netsh advfirewall firewall delete rule name="Тармелия" >nul 2>&1
netsh advfirewall firewall delete rule name="Тавлора" >nul 2>&1
netsh advfirewall firewall add rule name="Тавлора" dir=in action=allow protocol=TCP localport=8082,8445 profile=any
if errorlevel 1 goto failed
echo.
echo Готово: устройства в сети Wi-Fi теперь могут подключаться к серверу на портах 8082 и 8445 (защищённый адрес пультов ковров для видеозаписи).
pause
exit /b
:failed
echo.
echo Правило брандмауэра не добавлено: Windows отказала в команде netsh (причина — в строках выше).
pause
exit /b 1
:norights
echo.
echo Нет прав администратора: правило брандмауэра не добавлено.
echo Нажмите на файл razreshit-v-brandmauere.bat правой кнопкой мыши, выберите «Запуск от имени администратора» и согласитесь на запрос Windows.
pause
exit /b 1
