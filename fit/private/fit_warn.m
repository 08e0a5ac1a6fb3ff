function fit_warn(mnemonic, varargin)
% Warning isingmex:fitising:MNEMONIC with its listed text.
warning(['isingmex:fitising:' mnemonic], '%s', ['fitising: ' fit_message_text(mnemonic, varargin{:})]);
end
